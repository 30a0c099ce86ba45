[General]
Version=Boomforge v1.0
Comment=Gong: an FM pair on 220 and 311 Hz, stretched 200 %
Tuning=0.00
Stretch=200.0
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
F1=220
Wave1=0
Track1=0
F2=311
Wave2=0
Track2=0
Filter=0
Method=1
Param=35
Envelope1=0,100 2000,70 15000,35 40000,0 
Envelope2=0,100 15000,60 40000,0 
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
