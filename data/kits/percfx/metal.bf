[General]
Version=Boomforge v1.0
Comment=Metal hit: a triangle ring-modulated by a square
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
On=0
Level=128
Slope=0
Envelope=0,100 1000,10 3000,0 
[Overtones]
On=1
Level=130
F1=300
Wave1=2
Track1=0
F2=1130
Wave2=4
Track2=0
Filter=0
Method=2
Param=100
Envelope1=0,100 1000,60 8000,20 20000,0 
Envelope2=0,100 20000,100 20500,0 
[NoiseBand]
On=1
Level=70
F=2600
dF=15
Envelope=0,100 1000,30 6000,0 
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
