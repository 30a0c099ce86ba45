[General]
Version=Boomforge v1.0
Comment=Laser: a falling tone with a tracking FM pair
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=110
F1=2400
F2=200
Droop=10
Phase=0
Envelope=0,100 8000,60 18000,0 
[Noise]
On=0
Level=128
Slope=0
Envelope=0,100 1000,10 3000,0 
[Overtones]
On=1
Level=110
F1=2400
Wave1=0
Track1=1
F2=1200
Wave2=4
Track2=1
Filter=0
Method=1
Param=45
Envelope1=0,100 8000,60 18000,0 
Envelope2=0,100 8000,60 18000,0 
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
