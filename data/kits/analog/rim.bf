[General]
Version=Boomforge v1.0
Comment=Rim shot: 520 Hz sine, 1720 Hz triangle, tick
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=1
Level=70
Slope=60
Envelope=0,100 120,0 
[Overtones]
On=1
Level=150
F1=520
Wave1=0
Track1=0
F2=1720
Wave2=2
Track2=0
Filter=0
Method=0
Param=45
Envelope1=0,100 300,45 1500,0 
Envelope2=0,100 250,30 1000,0 
[NoiseBand]
On=0
Level=128
F=630
dF=50
Envelope=0,100 1500,20 3750,0 
[NoiseBand2]
On=0
Level=128
F=3150
dF=50
Envelope=0,100 1000,20 2500,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
